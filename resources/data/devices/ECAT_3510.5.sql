-- EtherCAT rotary direct-drive model of the second series, firmware 3310.5 (its database group is 35).
update parameter set DefaultValue = 33105, CurValue = 33105 where NUM = 'P0200';
.read rotary.sql
.read ethercat.sql
