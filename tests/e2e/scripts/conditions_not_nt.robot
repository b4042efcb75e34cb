# Not Windows NT: the conditions page lists the one unmet requirement; Continue leads to
# the page that says the setup did not complete.
wait 102
click "Next >"
wait 1537
expect-text 1029 "- This install program can only copy files on a Windows NT workstation.  \r\n"
click "&Continue"
wait 116
click 1
