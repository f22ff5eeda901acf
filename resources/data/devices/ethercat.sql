-- EtherCAT models take their commands over the bus: no pulse input or
-- output, no analog inputs or outputs, no preset tables and no command
-- registers of the serial link.
delete from parameter where GroupNO in ('28', '33', '34')
  or NUM in ('P0362', 'P0363', 'P0523', 'P0554', 'P0774', 'P1313', 'P1314', 'P1315', 'P1316', 'P2052', 'P2054');
delete from selects where NUM not in (select NUM from parameter);

-- The signals the EtherCAT drive's capture presets record besides those of
-- the shared table: the position increments per sample and the speed loop's
-- inputs.
insert into OSCChanel (ChanelAddress, ChanelName, Sign, Precision, Min, Max, Note) values
  (128, '位置指令增量', 1, 0, -100000, 100000, 'P'),
  (129, '反馈位置增量', 1, 0, -100000, 100000, 'P'),
  (132, '位置环速度输出', 1, 0, -10000, 10000, 'rpm'),
  (136, '滤波后速度指令', 1, 0, -10000, 10000, 'rpm'),
  (137, '平均电机速度', 1, 0, -10000, 10000, 'rpm');
