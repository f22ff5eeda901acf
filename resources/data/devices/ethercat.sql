-- EtherCAT models take their commands over the bus: no pulse input or
-- output, no analog inputs or outputs, no preset tables and no command
-- registers of the serial link.
delete from parameter where GroupNO in ('28', '33', '34')
  or NUM in ('P0362', 'P0363', 'P0523', 'P0554', 'P0774', 'P1313', 'P1314', 'P1315', 'P1316', 'P2052', 'P2054');
delete from selects where NUM not in (select NUM from parameter);
