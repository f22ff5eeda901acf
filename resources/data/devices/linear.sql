-- What every linear direct-drive model changes in the shared parameters:
-- speeds in mm/s, a motor with force, mover mass and pole pitch instead of
-- torque, inertia and pole pairs. Read by the linear models' own files.
update parameter set Unit = 'mm/s' where Unit = 'rpm';
update parameter set DefaultValue = 31305, CurValue = 31305 where NUM = 'P0100';
update parameter set Name = '连续推力', Unit = 'N', DecimalPlaces = 1, DefaultValue = 1500, CurValue = 1500
  where NUM = 'P0013';
update parameter set Name = '峰值电流', Unit = 'Arms', DecimalPlaces = 2, DefaultValue = 840, CurValue = 840
  where NUM = 'P0015';
update parameter set Name = '动子质量', Unit = 'kg', DecimalPlaces = 2, DefaultValue = 250, CurValue = 250
  where NUM = 'P0019';
update parameter set Unit = 'V/(m/s)' where NUM = 'P0025';
delete from parameter where NUM in ('P0021', 'P0026');
