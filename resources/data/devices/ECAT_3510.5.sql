-- EtherCAT rotary direct-drive model of the second series, firmware 3310.5 (its database group is 35).
update parameter set DefaultValue = 33105, CurValue = 33105 where NUM = 'P0200';
update parameter set DefaultValue = 21205, CurValue = 21205 where NUM = 'P0100';
update parameter set isshow = false where NUM = 'P0030';
update parameter set DefaultValue = 1048576, CurValue = 1048576 where NUM = 'P0105';
