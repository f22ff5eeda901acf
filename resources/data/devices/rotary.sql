-- What every rotary direct-drive model changes in the shared parameters:
-- an encoder instead of a linear scale, no pole pitch, no motor temperature
-- sensor choice. Read by the rotary models' own files.
update parameter set DefaultValue = 21205, CurValue = 21205 where NUM = 'P0100';
update parameter set isshow = false where NUM = 'P0030';
update parameter set DefaultValue = 1048576, CurValue = 1048576 where NUM = 'P0105';
delete from parameter where NUM in ('P0005', 'P0029', 'P0123', 'P0124', 'P0125');
