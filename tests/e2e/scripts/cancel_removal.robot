# Cancel on the first page of a removal asks nothing; OK on the final page ends the run.
wait 1545
click 2
wait 116
click 1
