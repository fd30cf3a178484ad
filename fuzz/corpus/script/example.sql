-- Example script for Batchrun against the demo inventory (tools/demo/make-inventory DIR).
-- Batchrun sends the whole file as one command; SQLite runs the statements in order.

-- Two inventory rows stored as "54:e1:ad:..." never match the switch's MAC texts: fix them.
UPDATE SysInfo
   SET SysInfoValue = UPPER(REPLACE(SysInfoValue, ':', '-'))
 WHERE SysInfoProperty = 'MACAddress';

-- A printer that was added to the second floor.
INSERT INTO SysInfo (SysInfoComputerGroup, SysInfoComputerName, SysInfoCategory, SysInfoGroup, SysInfoProperty, SysInfoValue)
VALUES ('PRINTERS', 'PRN-2F-NORTH', 'Network', 'Adapters', 'MACAddress', '00-80-77-9E-12-70');
