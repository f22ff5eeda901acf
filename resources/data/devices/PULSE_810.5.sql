-- Pulse-type rotary direct-drive model, firmware 710.5 (its database group is 8).
update parameter set DefaultValue = 7105, CurValue = 7105 where NUM = 'P0200';
.read rotary.sql
.read pulse.sql
