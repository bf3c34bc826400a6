// ids.h -- control ids of the dialog templates, shared by the resource script
// and the page handlers; 1 is the forward button and 2 Cancel on every page
#ifndef SHELL_IDS_H
#define SHELL_IDS_H

// Prompt1 (welcome)
#define ID_PROMPT1_TEXT1 1011
#define ID_PROMPT1_TEXT2 1012
#define ID_PROMPT1_TEXT3 1013

// Licence
#define ID_LICENCE_TEXT 1003
#define ID_LICENCE_BACK 1007
#define ID_LICENCE_AGREE 1031
#define ID_LICENCE_HEADING 1028
#define ID_LICENCE_FOOTER 1029

// Directory
#define ID_DIRECTORY_PATH 1001
#define ID_DIRECTORY_BROWSE 1022
#define ID_DIRECTORY_BACK 1023
#define ID_DIRECTORY_TEXT 1021

// Prompt2 (ready)
#define ID_PROMPT2_BACK 1017
#define ID_PROMPT2_TEXT1 1014
#define ID_PROMPT2_TEXT2 1015
#define ID_PROMPT2_TEXT3 1016

// Prompt3 (finish)
#define ID_PROMPT3_TEXT1 1018
#define ID_PROMPT3_TEXT2 1019
#define ID_PROMPT3_TEXT3 1020

// Error
#define ID_ERROR_BACK 1029
#define ID_ERROR_TEXT 1030

#endif
