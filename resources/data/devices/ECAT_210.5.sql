-- Linear direct-drive model, firmware 210.5 (model group 2).
update parameter set Unit = 'mm/s' where Unit = 'rpm';
update parameter set DefaultValue = 31305, CurValue = 31305 where NUM = 'P0100';
update parameter set Name = '极距', Unit = '0.01mm', DecimalPlaces = 2, DefaultValue = 3200, CurValue = 3200,
  Max = 10000 where NUM = 'P0019';
