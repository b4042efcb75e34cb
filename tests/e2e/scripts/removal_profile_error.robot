# A removal whose record cannot be read: the reading step's error report, OK.
wait 1544
expect-text 140 "Incomplete or missing profile."
click 1
