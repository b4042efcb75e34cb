# NT without a supported host adapter, started with /I: the page still comes, and
# Continue goes on to the installation.
wait 102
click "Next >"
wait 1537
expect-text 1029 "- The required SCSI Controller is not installed in the system.\r\n"
click "&Continue"
wait 115
click "Finished"
