-- The analyst who stored a print list, shown with its group where lists
-- are chosen. Lists stored before this version have none.
IF COLUMN PRINT_LIST_TBL.CREATOR_ID MISSING THEN ALTER TABLE PRINT_LIST_TBL ADD COLUMN CREATOR_ID INTEGER;
