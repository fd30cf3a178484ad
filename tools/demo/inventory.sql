-- Demo Meridex inventory for the demo access switch acc-sw-2f-01 (tools/demo/*.snmprec).
-- Build it with tools/demo/make-inventory DIR (or: sqlite3 DIR/inventory.sqlite < inventory.sql).
-- Names some of the switch's learnt MACs and both neighbours; the rest stay unnamed.
CREATE TABLE SysInfo (
  SysInfoComputerGroup VARCHAR(64),
  SysInfoComputerName  VARCHAR(64),
  SysInfoCategory      VARCHAR(64),
  SysInfoGroup         VARCHAR(64),
  SysInfoProperty      VARCHAR(64),
  SysInfoValue         VARCHAR(255)
);

INSERT INTO SysInfo (SysInfoComputerGroup, SysInfoComputerName, SysInfoCategory, SysInfoGroup, SysInfoProperty, SysInfoValue) VALUES
  ('SALES',    'PC-ANNA',       'Network',  'Adapters',        'MACAddress',  'F8-BC-12-4A-01-11'),
  ('SALES',    'PC-ANNA',       'Network',  'Adapters',        'IPAddress',   '10.20.2.101'),
  ('SALES',    'PC-ANNA',       'Software', 'OperatingSystem', 'Name',        'Windows 11 Pro'),
  ('SALES',    'PC-BERTIL',     'Network',  'Adapters',        'MACAddress',  'F8-BC-12-4A-02-22'),
  ('ECONOMY',  'PC17',          'Network',  'Adapters',        'MACAddress',  '54-E1-AD-7C-03-33'),
  ('ECONOMY',  'PC17',          'Network',  'Adapters',        'MACAddress',  '54-E1-AD-7C-03-34'),
  ('LAB',      'HP-LAB-01',     'Network',  'Adapters',        'MACAddress',  '3C-52-82-10-06-01'),
  ('LAB',      'TEST-BENCH',    'Network',  'Adapters',        'MACAddress',  '3C-52-82-10-06-02'),
  ('PRINTERS', 'PRN-2F-EAST',   'Network',  'Adapters',        'MACAddress',  '00-80-77-9E-07-70'),
  ('PRINTERS', 'PRN-2F-WEST',   'Network',  'Adapters',        'MACAddress',  '00-80-77-9E-11-70'),
  ('SALES',    'MAC-CLARA',     'Network',  'Adapters',        'MACAddress',  'A4-83-E7-21-09-99'),
  ('DEV',      'MAC-DAVID',     'Network',  'Adapters',        'MACAddress',  'A4-83-E7-21-13-01'),
  ('ECONOMY',  'PC22',          'Network',  'Adapters',        'MACAddress',  'F8-BC-12-4A-16-16'),
  ('SALES',    'MBP-ERIK',      'Network',  'Adapters',        'MACAddress',  'F0-18-98-7A-21-05'),
  ('SERVERS',  'BACKUP-SRV01',  'Network',  'Adapters',        'MACAddress',  '00-25-90-AB-24-01'),
  ('SERVERS',  'BACKUP-SRV01',  'Network',  'Adapters',        'MACAddress',  '00-25-90-AB-24-02'),
  ('NETWORK',  'CORE-SW01',     'Network',  'Adapters',        'MACAddress',  '00-08-E3-FF-FC-11'),
  ('SALES',    'LAPTOP-FRIDA',  'Network',  'Adapters',        'MACAddress',  '8C-16-45-3F-05-05'),
  ('PRINTERS', 'PRN-3F',        'Network',  'Adapters',        'MACAddress',  '00-80-77-9E-31-70'),
  -- Stored in another form than the switch reports: these never match.
  ('ECONOMY',  'PC23',          'Network',  'Adapters',        'MACAddress',  '54:e1:ad:7c:12:12'),
  ('ECONOMY',  'PC24',          'Network',  'Adapters',        'MACAddress',  '54-e1-ad-7c-17-17');
