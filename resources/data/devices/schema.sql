-- Tables of a drive model's parameter database.
-- Every model database is built from this file, parameters.sql and the
-- model's own file (see CMakeLists.txt beside this folder).

create table parameter (
  NUM                   TEXT COLLATE NOCASE,  -- parameter code, "P" + high byte hex + low byte decimal
  GroupNO               TEXT,                 -- group the parameter is listed in (table GROUPS)
  Name                  TEXT,
  Address               INTEGER,              -- register address
  Width                 INTEGER,              -- 16 or 32 bits
  Sign                  INTEGER,              -- 1: signed
  DecimalPlaces         INTEGER,              -- shown = raw / 10^DecimalPlaces
  Unit                  TEXT,
  Min                   DOUBLE,               -- raw limit, or the address of the limiting parameter
  Max                   DOUBLE,
  LowerLmtFlag          INTEGER,              -- 1: Min is the address of another parameter
  UpperLmtFlag          INTEGER,              -- 1: Max is the address of another parameter
  DefaultValue          DOUBLE,               -- raw
  CurValue              DOUBLE,               -- raw
  Input                 INTEGER,              -- 1: chosen from the options in table selects
  ShowType              INTEGER,              -- 1: hexadecimal
  RW                    INTEGER DEFAULT 0,    -- 0 any time, 1 only while the servo is off, 2 read only
  Effect                INTEGER DEFAULT 0,    -- 1: takes effect after the next power-up
  IsMotorParam          INTEGER,
  ShowLevel             INTEGER,              -- 0 everyone, 1 advanced, 2 factory
  IsNeedFactoryPassword INTEGER,
  isshow                BOOLEAN               -- false: a register the screens do not list
);

create table selects (
  NUM         TEXT COLLATE NOCASE,
  VALUE       INTEGER,
  DESCRIPTION TEXT
);
create index selects_by_num on selects (NUM, VALUE);

create table GROUPS (
  GroupNO   TEXT,
  GroupName TEXT,
  ShowLevel INTEGER
);

create table CUSTOMS (
  NUM TEXT COLLATE NOCASE
);

create table OSCChanel (
  ChanelAddress INTEGER,
  ChanelName    TEXT,
  Sign          INTEGER,
  Precision     INTEGER,
  Min           DOUBLE,
  Max           DOUBLE,
  Note          TEXT
);
