# An installation by a person: Next on the welcome page; the install pages run by
# themselves; Finished on the last page.
wait 102
click "Next >"
wait 115
click "Finished"
