# Escape on a final page ends the run without a question.
wait 1545
key escape
wait 116
key escape
