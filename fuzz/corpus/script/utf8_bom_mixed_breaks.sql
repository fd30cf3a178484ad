select 1;
select åäö;update t set a = 1
