# NT without a supported host adapter: one line on the conditions page, Continue.
wait 102
click "Next >"
wait 1537
expect-text 1029 "- The required SCSI Controller is not installed in the system.\r\n"
click "&Continue"
wait 116
click 1
