-- A remote-control log written by hand, independent of the project's own
-- writer: one bath, then Kelvin, Rankine, Boolean and None channels, with
-- Average and Max recorded (InfoType 10), five rows a minute apart and one
-- NULL cell. Column order as the monitor writes it.
CREATE TABLE InfoTable (Interval DOUBLE, Mode INTEGER, InfoType INTEGER);
INSERT INTO InfoTable VALUES (1.0, 2, 10);
CREATE TABLE AliasTable (ID INTEGER, Alias VARCHAR(32), Units INTEGER, iDataColumn INTEGER);
INSERT INTO AliasTable VALUES (65535, 'Bath', 1, 3);
INSERT INTO AliasTable VALUES (1, 'K1', 3, 4);
INSERT INTO AliasTable VALUES (2, 'R1', 8, 6);
INSERT INTO AliasTable VALUES (3, 'B1', 0, 8);
INSERT INTO AliasTable VALUES (4, 'N1', 10, 10);
CREATE TABLE DataTable (iReading INTEGER, Time DATETIME, "Elapsed (min)" DOUBLE, "Bath (°C)" DOUBLE,
    "Avg(K1) (°K)" DOUBLE, "Max(K1) (°K)" DOUBLE, "Avg(R1) (°R)" DOUBLE, "Max(R1) (°R)" DOUBLE,
    "Avg(B1) (T/F)" DOUBLE, "Max(B1) (T/F)" DOUBLE, "Avg(N1) (<invalid>)" DOUBLE, "Max(N1) (<invalid>)" DOUBLE);
CREATE INDEX "Primary Key" ON DataTable(Time);
INSERT INTO DataTable VALUES (0, '2024-03-10 12:00:00', 0.0, 20.0, 300.0, 301.0, 540.0, 541.0, 0.0, 1.0, 5.0, 6.0);
INSERT INTO DataTable VALUES (1, '2024-03-10 12:01:00', 1.0, 21.0, 301.0, 302.0, 541.0, 542.0, 1.0, 1.0, 5.5, 6.5);
INSERT INTO DataTable VALUES (2, '2024-03-10 12:02:00', 2.0, 22.0, NULL, 303.0, 542.0, 543.0, 0.0, 0.0, 6.0, 7.0);
INSERT INTO DataTable VALUES (3, '2024-03-10 12:03:00', 3.0, 23.0, 303.0, 304.0, 543.0, 544.0, 1.0, 1.0, 6.5, 7.5);
INSERT INTO DataTable VALUES (4, '2024-03-11 12:04:00', 1444.0, 24.0, 304.0, 305.0, 544.0, 545.0, 0.0, 1.0, 7.0, 8.0);
