-- Rotary direct-drive model, firmware 210.5 (its database group is 3).
.read rotary.sql
.read ethercat.sql
