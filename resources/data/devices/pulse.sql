-- The pulse-type connector: no high-speed inputs and two outputs fewer.
update parameter set isshow = false where NUM in ('P0314', 'P0315', 'P0316', 'P0317',
  'P0326', 'P0327', 'P0328', 'P0329');
