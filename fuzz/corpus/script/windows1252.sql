insert into t values ('едц А Б');
