# Cancel on the welcome page, confirmed: the run ends on the page that says it failed.
wait 102
click 2
answer yes contains "Do you really want to exit Setup?"
wait 116
click 1
