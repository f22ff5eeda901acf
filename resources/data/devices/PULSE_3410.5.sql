-- Pulse-type linear direct-drive model of the second series, firmware 3410.5 (model group 34).
update parameter set DefaultValue = 34105, CurValue = 34105 where NUM = 'P0200';
update parameter set Unit = 'mm/s' where Unit = 'rpm';
update parameter set DefaultValue = 31305, CurValue = 31305 where NUM = 'P0100';
update parameter set Name = '极距', Unit = '0.01mm', DecimalPlaces = 2, DefaultValue = 3200, CurValue = 3200,
  Max = 10000 where NUM = 'P0019';
-- No high-speed inputs and two outputs fewer on the pulse-type connector.
update parameter set isshow = false where NUM in ('P0314', 'P0315', 'P0316', 'P0317',
  'P0326', 'P0327', 'P0328', 'P0329');
