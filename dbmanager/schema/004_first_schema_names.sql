-- Databases made by the first program versions name two columns otherwise
-- and lack one: SYSTEM_INFO_TBL kept INFO_KEY and INFO_VALUE, CATEGORIES_TBL
-- kept CATEGORY_NAME and had no IS_SYSTEM. Each step runs only where the
-- database still has the old shape, so a database that has the current
-- one passes through unchanged. (A statement "IF COLUMN T.C EXISTS THEN
-- ..." or "IF COLUMN T.C MISSING THEN ..." runs when the column of the
-- table is there, or is not, on the engine at hand.)
IF COLUMN SYSTEM_INFO_TBL.INFO_KEY EXISTS THEN ALTER TABLE SYSTEM_INFO_TBL RENAME COLUMN INFO_KEY TO NAME;
IF COLUMN SYSTEM_INFO_TBL.INFO_VALUE EXISTS THEN ALTER TABLE SYSTEM_INFO_TBL RENAME COLUMN INFO_VALUE TO VALUE;
IF COLUMN CATEGORIES_TBL.CATEGORY_NAME EXISTS THEN ALTER TABLE CATEGORIES_TBL RENAME COLUMN CATEGORY_NAME TO CLASS_NAME;
IF COLUMN CATEGORIES_TBL.IS_SYSTEM MISSING THEN ALTER TABLE CATEGORIES_TBL ADD COLUMN IS_SYSTEM INTEGER NOT NULL DEFAULT 0;

-- The export table of schema 2 was made anew, without the column each
-- category defined before it had: the program adds the missing ones after
-- these statements (DatabaseManager, the step of this version).
