-- Rotary direct-drive model, firmware 210.5 (its database group is 3).
update parameter set DefaultValue = 21205, CurValue = 21205 where NUM = 'P0100';
update parameter set isshow = false where NUM = 'P0030';
update parameter set DefaultValue = 1048576, CurValue = 1048576 where NUM = 'P0105';
