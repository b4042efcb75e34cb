# A person's installation whose file in use waits for the restart: Next on the welcome
# page, then Restart on the page that offers it.
wait 102
click "Next >"
wait 1558
click "&Restart"
