-- Shell settings shared by the report queries: plain rows, no headers, the
-- DOS line end of a report file after every row, and the other four record
-- files attached beside the answer file (the main database).
.mode list
.headers off
.separator "" "\r\n"
ATTACH 'qorpnqp2.dat' AS p;
ATTACH 'qorpnqq2.dat' AS q;
ATTACH 'qorpnqt2.dat' AS t;
ATTACH 'qorpnqs2.dat' AS s;
