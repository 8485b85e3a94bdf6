-- The user report of the User-ID @uid (as batch use normalises it) for the
-- definition named @name, as one query: a stamp line, the header with the
-- completion record's User-ID, then the user's answer to every question 0 to
-- 99 that has a record and an answer ("<Display Only>" for type 3). Nothing
-- but the stamp line without a completion record or a visible definition. Run
-- with common.sql first; records are read from the record files' tables as in
-- questreport.sql.
WITH
hexd(x) AS (SELECT '123456789ABCDEF'),
nm(b, hi) AS (SELECT CAST(CAST(@name AS BLOB) || zeroblob(26 - length(CAST(@name AS BLOB))) AS BLOB),
                     CAST(CAST(@name AS BLOB) || zeroblob(26 - length(CAST(@name AS BLOB))) || x'FF' AS BLOB)),
ui(b) AS (SELECT CAST(CAST(@uid AS BLOB) || zeroblob(30 - length(CAST(@uid AS BLOB))) AS BLOB)),
comp(c) AS (SELECT r.data FROM nm CROSS JOIN ui CROSS JOIN s.rmidx i JOIN s.rmrec r ON r.id = i.id
            WHERE i.k = 0 AND i.sk = CAST(ui.b || nm.b AS BLOB)),
def(d, ty) AS (
  SELECT r.data, instr(x, substr(hex(substr(r.data, 67, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(r.data, 67, 1)), 2, 1))
  FROM nm CROSS JOIN hexd CROSS JOIN p.rmidx i JOIN p.rmrec r ON r.id = i.id
  WHERE i.k = 0 AND i.sk = nm.b AND EXISTS (SELECT 1 FROM comp)
    AND (instr(x, substr(hex(substr(r.data, 443, 1)), 2, 1)) % 2) = 0),
-- Questions 0 to 99 of the definition: number and type as 16-bit words.
qs(n, typ) AS (
  SELECT ((lo + 256 * hi + 32768) % 65536) - 32768, ty FROM (
    SELECT
      (SELECT instr(x, substr(hex(substr(r.data, 1, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(r.data, 1, 1)), 2, 1)) FROM hexd) AS lo,
      (SELECT instr(x, substr(hex(substr(r.data, 2, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(r.data, 2, 1)), 2, 1)) FROM hexd) AS hi,
      (SELECT instr(x, substr(hex(substr(r.data, 29, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(r.data, 29, 1)), 2, 1))
            + 256 * (instr(x, substr(hex(substr(r.data, 30, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(r.data, 30, 1)), 2, 1))) FROM hexd) AS ty
    FROM nm CROSS JOIN q.rmidx i JOIN q.rmrec r ON r.id = i.id
    WHERE i.k = 0 AND i.sk > nm.b AND i.sk < nm.hi AND substr(i.sk, 1, 26) = nm.b)
  WHERE EXISTS (SELECT 1 FROM def)),
-- The user's answers to the definition, by key 0 (name, User-ID, number).
ans(n, a) AS (
  SELECT ((instr(x, substr(hex(substr(i.sk, 57, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(i.sk, 57, 1)), 2, 1))) * 256
      + instr(x, substr(hex(substr(i.sk, 58, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(i.sk, 58, 1)), 2, 1))) - 32768,
    r.data
  FROM nm CROSS JOIN ui CROSS JOIN hexd CROSS JOIN main.rmidx i JOIN main.rmrec r ON r.id = i.id
  WHERE i.k = 0 AND i.sk > CAST(nm.b || ui.b AS BLOB) AND i.sk < CAST(nm.b || ui.b || x'FF' AS BLOB)),
rows(a, b, line) AS (
  SELECT 0, 0, '' FROM def
  UNION ALL SELECT 0, 1, 'User Report for "' ||
    CAST(substr(c, 1, coalesce(nullif(instr(substr(c, 1, 30), x'00'), 0), 30) - 1) AS TEXT) || '", ' ||
    CASE ty WHEN 1 THEN 'Poll' ELSE 'Questionnaire' END || ' ' ||
    CAST(substr(d, 1, coalesce(nullif(instr(substr(d, 1, 26), x'00'), 0), 26) - 1) AS TEXT) || ':' FROM def, comp
  UNION ALL SELECT 1 + n, 0, '' FROM qs JOIN ans USING (n) WHERE n BETWEEN 0 AND 99
  UNION ALL SELECT 1 + n, 1, 'Answer for Question #' || (n + 1) || ': ' ||
    CASE WHEN typ = 3 THEN '<Display Only>' ELSE
      replace(CAST(substr(a, 59, coalesce(nullif(instr(substr(a, 59, 1000), x'00'), 0), 1000) - 1) AS TEXT), char(13), char(13, 10)) END
    FROM qs JOIN ans USING (n) WHERE n BETWEEN 0 AND 99)
SELECT strftime('%m/%d/%Y %H:%M:%S', 'now', 'localtime')
UNION ALL SELECT line FROM (SELECT line FROM rows ORDER BY a, b);
