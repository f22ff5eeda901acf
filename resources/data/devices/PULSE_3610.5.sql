-- Pulse-type rotary direct-drive model of the second series, firmware 3410.5 (its database group is 36).
update parameter set DefaultValue = 34105, CurValue = 34105 where NUM = 'P0200';
.read rotary.sql
.read pulse.sql
