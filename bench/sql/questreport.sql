-- The questionnaire summary report of the definition named @name, as one
-- query: a stamp line, the header, every question 0 to 99 with its choices,
-- percentages and bars where tallied, then every user's answers in User-ID
-- order up to the first missing question number, streamed in index order. Records are read from the
-- record files' tables: rmrec holds each record's bytes, rmidx its key images
-- (key images of text keys are the text bytes, zero-filled). Run with common.sql first.

WITH
hexd(x) AS (SELECT '123456789ABCDEF'),
nm(b, hi) AS (SELECT CAST(CAST(@name AS BLOB) || zeroblob(26 - length(CAST(@name AS BLOB))) AS BLOB),
                   CAST(CAST(@name AS BLOB) || zeroblob(26 - length(CAST(@name AS BLOB))) || x'FF' AS BLOB)),
def(d) AS (SELECT r.data FROM nm CROSS JOIN p.rmidx i JOIN p.rmrec r ON r.id = i.id
           WHERE i.k = 0 AND i.sk = nm.b),
-- 16-bit little-endian words by their hex digits: number (offset 0), type (28).
qall(n, typ, d) AS (
  SELECT ((lo + 256 * hi + 32768) % 65536) - 32768, ty, d FROM (
    SELECT r.data AS d,
      (SELECT instr(x, substr(hex(substr(r.data, 1, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(r.data, 1, 1)), 2, 1)) FROM hexd) AS lo,
      (SELECT instr(x, substr(hex(substr(r.data, 2, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(r.data, 2, 1)), 2, 1)) FROM hexd) AS hi,
      (SELECT instr(x, substr(hex(substr(r.data, 29, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(r.data, 29, 1)), 2, 1))
            + 256 * (instr(x, substr(hex(substr(r.data, 30, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(r.data, 30, 1)), 2, 1))) FROM hexd) AS ty
    FROM nm CROSS JOIN q.rmidx i JOIN q.rmrec r ON r.id = i.id
    WHERE i.k = 0 AND i.sk > nm.b AND i.sk < nm.hi AND substr(i.sk, 1, 26) = nm.b)),
qs AS (SELECT * FROM qall WHERE n BETWEEN 0 AND 99 AND EXISTS (SELECT 1 FROM def)),
tally(t) AS (SELECT r.data FROM nm CROSS JOIN t.rmidx i JOIN t.rmrec r ON r.id = i.id WHERE i.k = 0 AND i.sk = nm.b),
ks(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM ks WHERE k < 15),
-- Every choice of a tallied question: its text and its signed 16-bit count.
ch(n, k, ct, c) AS (
  SELECT qs.n, ks.k,
    CAST(substr(qs.d, 31 + 65 * ks.k, coalesce(nullif(instr(substr(qs.d, 31 + 65 * ks.k, 65), x'00'), 0), length(substr(qs.d, 31 + 65 * ks.k, 65)) + 1) - 1) AS TEXT),
    coalesce((SELECT ((instr(x, substr(w, 1, 1)) * 16 + instr(x, substr(w, 2, 1))
                      + 256 * (instr(x, substr(w, 3, 1)) * 16 + instr(x, substr(w, 4, 1))) + 32768) % 65536) - 32768
              FROM hexd, (SELECT hex(substr(t, 27 + 32 * qs.n + 2 * ks.k, 2)) AS w FROM tally)), 0)
  FROM qs, ks WHERE qs.typ IN (4, 7, 8)),
tot(n, total) AS (SELECT n, ((sum(c) + 32768) % 65536) - 32768 FROM ch GROUP BY n),
bar(n, k, line) AS (
  SELECT ch.n, ch.k, char(65 + ch.k) || ' ... ' || printf('%-35.35s', ct) ||
    CASE WHEN total = 0 THEN '' ELSE
      printf(' (%3d.%1d%%) ', 100 * c / total, 1000 * c / total - 10 * (1000 * c / total / 10)) ||
      CAST(substr(x'DBDBDBDBDBDBDBDBDBDBDBDBDBDBDBDBDBDBDBDBDBDB', 1, h / 2) AS TEXT) ||
      CASE WHEN h % 2 = 1 THEN CAST(x'DD' AS TEXT) ELSE '' END ||
      substr('                      ', 1, (44 - h) / 2) END
  FROM (SELECT ch.*, tot.total,
          CASE WHEN tot.total = 0 THEN 0 ELSE max(0, min(44, (44 * c + (tot.total >> 1)) / tot.total)) END AS h
        FROM ch JOIN tot USING (n)) AS ch
  WHERE ct <> ''),
-- The answer section: the first question number without a record ends each
-- user's listing. The answers come from the range walk through a co-routine
-- (the outermost table of the last SELECT, kept from being flattened by its
-- LIMIT): each row's columns are worked out once, and nothing is copied.
lim(m) AS (SELECT min(v) FROM (SELECT 0 AS v UNION SELECT n + 1 FROM qall) WHERE v NOT IN (SELECT n FROM qall)),
ans(ub, n, a, sk) AS (
  SELECT substr(i.sk, 27, 30),
    ((instr(x, substr(hex(substr(i.sk, 57, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(i.sk, 57, 1)), 2, 1))) * 256
      + instr(x, substr(hex(substr(i.sk, 58, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(i.sk, 58, 1)), 2, 1))) - 32768,
    r.data, i.sk
  FROM nm CROSS JOIN hexd CROSS JOIN main.rmidx i JOIN main.rmrec r ON r.id = i.id
  WHERE i.k = 0 AND i.sk > nm.b AND i.sk < nm.hi AND substr(i.sk, 1, 26) = nm.b
    AND EXISTS (SELECT 1 FROM def) LIMIT -1),
rows(sec, a, b, c, line) AS (
  SELECT 0, 0, 0, 0, '' FROM def
  UNION ALL SELECT 0, 0, 0, 1, 'Report for ' ||
    CASE (SELECT ty FROM (SELECT instr(x, substr(hex(substr(d, 67, 1)), 1, 1)) * 16 + instr(x, substr(hex(substr(d, 67, 1)), 2, 1)) AS ty FROM def, hexd))
      WHEN 1 THEN 'Poll' ELSE 'Questionnaire' END ||
    ' ''' || CAST(substr(d, 1, coalesce(nullif(instr(substr(d, 1, 26), x'00'), 0), length(substr(d, 1, 26)) + 1) - 1) AS TEXT) || ''':' FROM def
  UNION ALL SELECT 1, n, 0, 0, '' FROM qs
  UNION ALL SELECT 1, n, 0, 1, 'Question #' || (n + 1) || ':' FROM qs
  UNION ALL SELECT 1, n, 0, 2,
    replace(CAST(substr(d, 1121, coalesce(nullif(instr(substr(d, 1121, 2000), x'00'), 0), length(substr(d, 1121, 2000)) + 1) - 1) AS TEXT), char(13), char(13, 10)) FROM qs
  UNION ALL SELECT 1, n, 0, 3, '' FROM qs
  UNION ALL SELECT 1, n, 1, k, line FROM bar)
-- The report: the stamp, the header and question sections (a few hundred
-- rows, sorted), then the answers as the index gives them (no sort): a
-- user's first listed answer (no answer numbered 0 up to its own, found by
-- one probe of the index) carries the user's heading lines before it.
SELECT strftime('%m/%d/%Y %H:%M:%S', 'now', 'localtime')
UNION ALL SELECT line FROM (SELECT line FROM rows ORDER BY sec, a, b, c)
UNION ALL SELECT
  CASE WHEN EXISTS (SELECT 1 FROM main.rmidx j WHERE j.k = 0 AND j.sk >= CAST(substr(ans.sk, 1, 56) || x'8000' AS BLOB)
                      AND j.sk < ans.sk)
    THEN '' ELSE char(13, 10) || 'Answers for User-ID "' ||
      CAST(substr(ub, 1, coalesce(nullif(instr(ub, x'00'), 0), length(ub) + 1) - 1) AS TEXT) || '":' ||
      char(13, 10) || char(13, 10) END ||
  'Question #' || (n + 1) || ': ' ||
    replace(CAST(substr(a, 59, coalesce(nullif(instr(substr(a, 59, 1000), x'00'), 0), length(substr(a, 59, 1000)) + 1) - 1) AS TEXT), char(13), char(13, 10))
  FROM ans CROSS JOIN lim WHERE n BETWEEN 0 AND lim.m - 1;
