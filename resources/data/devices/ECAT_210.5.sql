-- Linear direct-drive model, firmware 210.5 (model group 2).
.read linear.sql
.read ethercat.sql
