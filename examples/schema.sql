-- The library as the desktop app creates it.
PRAGMA journal_mode = WAL;

CREATE TABLE dictations (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT UNIQUE,
  created_at REAL,
  final_text TEXT,
  raw_text TEXT,
  app_name TEXT,
  duration REAL,
  status TEXT
);
CREATE INDEX dictations_created_at ON dictations(created_at);

CREATE VIRTUAL TABLE dictations_fts USING fts5(
  final_text, raw_text,
  content='dictations', content_rowid='seq',
  tokenize='unicode61 remove_diacritics 2'
);

CREATE TRIGGER dictations_ai AFTER INSERT ON dictations BEGIN
  INSERT INTO dictations_fts(rowid, final_text, raw_text)
  VALUES (new.seq, new.final_text, new.raw_text);
END;
CREATE TRIGGER dictations_ad AFTER DELETE ON dictations BEGIN
  INSERT INTO dictations_fts(dictations_fts, rowid, final_text, raw_text)
  VALUES ('delete', old.seq, old.final_text, old.raw_text);
END;
CREATE TRIGGER dictations_au AFTER UPDATE ON dictations BEGIN
  INSERT INTO dictations_fts(dictations_fts, rowid, final_text, raw_text)
  VALUES ('delete', old.seq, old.final_text, old.raw_text);
  INSERT INTO dictations_fts(rowid, final_text, raw_text)
  VALUES (new.seq, new.final_text, new.raw_text);
END;

CREATE TABLE dictionary_terms (
  term TEXT,
  replacement TEXT
);
