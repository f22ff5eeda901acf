-- Pulse-type linear direct-drive model, firmware 710.5 (model group 7).
update parameter set DefaultValue = 7105, CurValue = 7105 where NUM = 'P0200';
.read linear.sql
.read pulse.sql
