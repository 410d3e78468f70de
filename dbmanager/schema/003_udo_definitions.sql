-- The definition of each user-defined object beside its name, so that a
-- table an analyst adds, changes or deletes reaches every project of the
-- template when it is loaded, whether or not the template is saved. Rows of
-- earlier versions have none: their objects live in the template alone.
ALTER TABLE UDO_TBL ADD COLUMN DEFINITION BYTEA;

-- Databases made by the first program versions of schema 2 lack the graph
-- creation lock and the print job counter; later ones have both.
CREATE TABLE IF NOT EXISTS GRAPH_CREATE_LOCK_TBL (
  TEMPLATE_ID INTEGER NOT NULL PRIMARY KEY,
  LOCKED_BY INTEGER NOT NULL
);
INSERT INTO PRIMARY_KEY_STORAGE_TBL (TABLE_NAME, NEXT_ID)
  SELECT 'PRINT_JOB', 1 WHERE NOT EXISTS (SELECT 1 FROM PRIMARY_KEY_STORAGE_TBL WHERE TABLE_NAME = 'PRINT_JOB');
