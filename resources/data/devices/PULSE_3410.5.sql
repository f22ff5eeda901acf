-- Pulse-type linear direct-drive model of the second series, firmware 3410.5 (model group 34).
update parameter set DefaultValue = 34105, CurValue = 34105 where NUM = 'P0200';
.read linear.sql
.read pulse.sql
