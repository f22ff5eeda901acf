-- EtherCAT linear direct-drive model of the second series, firmware 3310.5 (model group 33).
update parameter set DefaultValue = 33105, CurValue = 33105 where NUM = 'P0200';
.read linear.sql
.read ethercat.sql
