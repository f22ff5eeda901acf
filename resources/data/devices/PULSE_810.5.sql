-- Pulse-type rotary direct-drive model, firmware 710.5 (its database group is 8).
update parameter set DefaultValue = 7105, CurValue = 7105 where NUM = 'P0200';
update parameter set DefaultValue = 21205, CurValue = 21205 where NUM = 'P0100';
update parameter set isshow = false where NUM = 'P0030';
update parameter set DefaultValue = 1048576, CurValue = 1048576 where NUM = 'P0105';
-- No high-speed inputs and two outputs fewer on the pulse-type connector.
update parameter set isshow = false where NUM in ('P0314', 'P0315', 'P0316', 'P0317',
  'P0326', 'P0327', 'P0328', 'P0329');
