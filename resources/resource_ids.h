#pragma once

// Resource numbers of the soft front panel: dialog templates, the menu, bitmaps, the icon,
// command ids and string ids. Code and scenarios refer to resources by these numbers.

// Dialog templates.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_MAIN_PANEL = 103;
constexpr int IDD_STATUS_PANEL = 106;
constexpr int IDD_SELECT_INSTRUMENT = 107;
constexpr int IDD_TRACE_PANEL = 112;

// Menu, pictures, icon.
constexpr int IDR_MAINFRAME = 102;
constexpr int IDB_LOGO = 104;
constexpr int IDB_MODEL = 105;
constexpr int IDI_SFP = 2;
// The same picture on a transparent ground at the sizes the desktop shows for the window.
constexpr int IDI_SFP_WINDOW_16 = 3;
constexpr int IDI_SFP_WINDOW_32 = 4;
constexpr int IDI_SFP_WINDOW_64 = 5;
constexpr int IDI_SFP_WINDOW_128 = 6;

// Menu commands.
constexpr unsigned ID_SELF_TEST = 32771;
constexpr unsigned ID_APP_EXIT_CMD = 32773;
constexpr unsigned ID_RESET = 32774;
constexpr unsigned ID_HELP_CONTENTS = 32775;
constexpr unsigned ID_APP_ABOUT_CMD = 32776;
constexpr unsigned ID_MAIN_PANEL = 32777;
constexpr unsigned ID_STATUS_PANEL = 32778;
constexpr unsigned ID_TRACE_PANEL = 32779;
// The trace view window, after a separator at the end of the Panels menu.
constexpr unsigned ID_TRACE_VIEW = 32780;

// Strings.
constexpr unsigned IDS_SELF_TEST_PASSED = 3;
constexpr unsigned IDS_SYSTEM_ERROR = 4;
constexpr unsigned IDS_STATUS_PANEL = 6;
constexpr unsigned IDS_MAIN_PANEL = 7;
constexpr unsigned IDS_TIME_OUT = 8;
constexpr unsigned IDS_INSTRUMENT_ERROR = 9;
constexpr unsigned IDS_API_FAILURE = 10;
constexpr unsigned IDS_IDENTIFICATION = 12;
constexpr unsigned IDS_IDENTIFICATION_ALT = 14;
constexpr unsigned IDS_READ = 15;
constexpr unsigned IDS_WRITE = 16;
constexpr unsigned IDS_BYTES = 17;
constexpr unsigned IDS_POSITIVE = 18;
constexpr unsigned IDS_NEGATIVE = 19;
constexpr unsigned IDS_OFF = 20;
constexpr unsigned IDS_ON = 21;
constexpr unsigned IDS_TRACE_PANEL = 22;
constexpr unsigned IDS_OUT_OF_CATALOG = 23;
constexpr unsigned IDS_INSUFFICIENT_MEMORY = 24;
constexpr unsigned IDS_BINARY = 25;
constexpr unsigned IDS_ASCII_HEX = 26;
constexpr unsigned IDS_CANNOT_LOAD_VISA = 27;
constexpr unsigned IDS_CANNOT_LOAD_DRIVER = 28;
constexpr unsigned IDS_BUSY = 29;
constexpr unsigned IDS_MAIN_TITLE = 32760;
constexpr unsigned IDS_APP_TITLE = 57344;

// Controls of the About box (template 100) and of the Select Instrument box (template 107).
constexpr int IDC_SELECT_LIST = 1042;

// Main panel (template 103).
constexpr int IDC_MAIN_TITLE_BAND = 1000;
constexpr int IDC_MODEL_PICTURE = 1001;
constexpr int IDC_LOGO = 1002;
constexpr int IDC_ACTIVE_LAMP = 1004;
constexpr int IDC_INSTRUMENT_BAND = 1006;
constexpr int IDC_ADDRESS_BOX = 1011;
constexpr int IDC_MAIN_FRAME = 1012;
constexpr int IDC_MODE = 1050;
constexpr int IDC_PORT = 1052;
constexpr int IDC_WIDTH = 1053;
constexpr int IDC_BIT_NUMBER = 1058;
constexpr int IDC_BIT_VALUE = 1059;
constexpr int IDC_BIT_SPIN = 1061;
constexpr int IDC_DATA_EDIT = 1062;
constexpr int IDC_READINGS = 1063;
constexpr int IDC_DATA_POL = 1064;
constexpr int IDC_FLAG_POL = 1065;
constexpr int IDC_CONT_POL = 1066;
constexpr int IDC_CONT_STATE = 1067;
constexpr int IDC_FLAG = 1068;
constexpr int IDC_HANDSHAKE = 1070;
constexpr int IDC_DELAY = 1071;
constexpr int IDC_DELAY_SPIN = 1072;

// Status panel (template 106).
constexpr int IDC_READ_ERROR_QUEUE = 1015;
constexpr int IDC_ERROR_NUMBER = 1016;
constexpr int IDC_ERROR_MESSAGE = 1017;
constexpr int IDC_STATUS_TITLE = 1018;
constexpr int IDC_STATUS_BYTE = 1022;
constexpr int IDC_OPC = 1023;
constexpr int IDC_STATUS_AREA = 1024;
constexpr int IDC_ERROR_AREA = 1026;

// Trace panel (template 112).
constexpr int IDC_TRACE_TITLE = 1073;
constexpr int IDC_TRACE_PLATE = 1074;
constexpr int IDC_DELETE_ALL_TRACES = 1075;
constexpr int IDC_TRACE_NAME = 1076;
constexpr int IDC_GET_TRACE = 1077;
constexpr int IDC_TRACE_SIZE = 1078;
constexpr int IDC_TRACE_PORT = 1079;
constexpr int IDC_TRACE_FILL = 1080;
constexpr int IDC_TRACE_FILL_SPIN = 1081;
constexpr int IDC_DELETE_TRACE = 1082;
constexpr int IDC_SEND_TRACE = 1083;
constexpr int IDC_TRACE_INDEX = 1084;
constexpr int IDC_TRACE_INDEX_SPIN = 1085;
constexpr int IDC_ROW1_HEX = 1086;
constexpr int IDC_ROW1_CHR = 1088;
constexpr int IDC_ROW2_HEX = 1089;
constexpr int IDC_ROW2_CHR = 1090;
constexpr int IDC_ROW3_HEX = 1091;
constexpr int IDC_ROW3_CHR = 1092;
constexpr int IDC_ROW2_INDEX = 1093;
constexpr int IDC_ROW3_INDEX = 1094;
constexpr int IDC_FILE_TYPE = 1095;
constexpr int IDC_READ_FILE = 1096;
constexpr int IDC_WRITE_FILE = 1097;
constexpr int IDC_MEAS_APPLY = 1098;
