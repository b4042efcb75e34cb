# A setup information file without destinations: the reading step's error report.
wait 1544
expect-text 141 contains "Setup cannot continue"
expect-text 140 "Incomplete or missing profile."
click 1
