# Cancel on the welcome page, not confirmed: the page stays. Then cancel for good.
wait 102
click 2
answer no contains "Do you really want to exit Setup?"
wait 102
expect-enabled 1020
click 2
answer yes
wait 116
click 1
