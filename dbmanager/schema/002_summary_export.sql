-- Summary exports. The export table takes one row per exported cell, in the
-- columns the department's reporting tools read; a column per category
-- (class) of profiles is added beside them when the category is defined
-- (DatabaseAdmin::AddCategory). Rows of one run share TIME_STAMP; a run of
-- one group carries its GROUP_ID. The tables of this schema's first version
-- held neither the export table's columns nor the lists' own values and no
-- program wrote them, so they are made anew.

DROP TABLE SUMMARY_EXPORT_ITEM_TBL;
DROP TABLE SUMMARY_EXPORT_LIST_TBL;
DROP TABLE EXPORT_DATA_TBL;

-- A summary export list: its name, who made it, in which group, and the
-- version and further value of its selection.
CREATE TABLE SUMMARY_EXPORT_LIST_TBL (
  EXPORT_LIST_ID INTEGER NOT NULL PRIMARY KEY,
  LIST_NAME VARCHAR(255) NOT NULL UNIQUE,
  DESCRIPTION TEXT,
  CREATOR_ID INTEGER,
  OWNER_GROUP_ID INTEGER,
  LIST_VERSION VARCHAR(16) NOT NULL,
  BLOB_VALUE INTEGER NOT NULL,
  ROW_VERSION INTEGER NOT NULL
);

-- One table of a list, in list order: the id as stored (its layer, 0 for
-- every layer) and the layer-neutral id that renames and deletions of
-- user-defined tables follow.
CREATE TABLE SUMMARY_EXPORT_ITEM_TBL (
  EXPORT_LIST_ID INTEGER NOT NULL REFERENCES SUMMARY_EXPORT_LIST_TBL (EXPORT_LIST_ID) ON DELETE CASCADE,
  POSITION INTEGER NOT NULL,
  TABLE_ID INTEGER NOT NULL,
  BASE_ID INTEGER NOT NULL,
  TABLE_NAME VARCHAR(255) NOT NULL,
  PRIMARY KEY (EXPORT_LIST_ID, POSITION)
);

CREATE TABLE EXPORT_DATA_TBL (
  PRIMARY_KEY INTEGER NOT NULL PRIMARY KEY,
  EXPORT_NAME VARCHAR(255) NOT NULL,
  EVAL_DATE DATE,
  NAME VARCHAR(255) NOT NULL,
  LAYER VARCHAR(16) NOT NULL,
  SOURCE VARCHAR(32) NOT NULL,
  ROW_LABEL VARCHAR(64),
  COLUMN_LABEL VARCHAR(64),
  SHAPE VARCHAR(16) NOT NULL,
  DATA NUMERIC(25,7) NOT NULL,
  TIME_STAMP TIMESTAMP NOT NULL,
  GROUP_ID INTEGER NOT NULL,
  GROUP_NAME VARCHAR(128)
);

CREATE INDEX EXPORT_DATA_RUN_IDX ON EXPORT_DATA_TBL (EXPORT_NAME, TIME_STAMP);
