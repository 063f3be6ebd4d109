/* The VISA C API subset this product uses: types, completion and error codes, attribute ids and
 * the entry points, with the values the VISA standard publishes. Any VISA library with these entry
 * points can stand in for ours. */
#ifndef SFP_VISA_VISA_H
#define SFP_VISA_VISA_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
/* With GCC or Clang the entry points stay visible even when the library is built with hidden
   default visibility; other compilers get no attribute. */
#define SFP_VISA_EXPORT __attribute__((visibility("default")))
#else
#define SFP_VISA_EXPORT
#endif

typedef unsigned int ViUInt32;
typedef signed int ViInt32;
typedef unsigned short ViUInt16;
typedef signed short ViInt16;
typedef unsigned char ViUInt8;
typedef signed char ViInt8;
typedef unsigned long long ViUInt64;
typedef signed long long ViInt64;
typedef char ViChar;
typedef unsigned char ViByte;
typedef double ViReal64;
/* Booleans are 16 bits wide, not the width of int or bool. */
typedef ViUInt16 ViBoolean;

typedef ViUInt32* ViPUInt32;
typedef ViInt32* ViPInt32;
typedef ViUInt16* ViPUInt16;
typedef ViInt16* ViPInt16;
typedef ViReal64* ViPReal64;
typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef ViByte* ViBuf;
typedef ViByte* ViPBuf;
typedef const ViByte* ViConstBuf;
typedef void* ViAddr;

/* Completion codes are zero or positive and error codes, with the top bit set, are negative here,
   so callers test a status against VI_SUCCESS (>= means it worked) rather than comparing it with
   zero only. */
typedef ViInt32 ViStatus;
/* Resource managers, find lists and instrument sessions share one handle space, which is why
   viClose and the attribute calls take any ViObject. */
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViSession* ViPSession;
typedef ViObject ViFindList;
typedef ViFindList* ViPFindList;
typedef ViUInt32 ViAccessMode;
typedef ViUInt32 ViAttr;
/* 64 bits wide, so one viSetAttribute signature can carry any attribute value, integer or pointer. */
typedef ViUInt64 ViAttrState;
typedef ViUInt32 ViEventType;
typedef ViUInt16 ViEventMech;
typedef ViString ViKeyId;
typedef ViConstString ViConstKeyId;
typedef ViUInt32 ViBusSize;

#define VI_NULL 0
#define VI_TRUE 1
#define VI_FALSE 0
/* Size of the caller's buffers for descriptions and resource names; viStatusDesc writes at most
   this many bytes, terminator included. */
#define VI_FIND_BUFLEN 256
#define VI_NO_LOCK 0
#define VI_TMO_IMMEDIATE 0L
/* Every bit of a ViUInt32 set; a time-out that never expires. */
#define VI_TMO_INFINITE 0xFFFFFFFFUL

/* Completion codes. */
#define VI_SUCCESS 0
/* Warnings share the non-negative range with successes, so a warning still counts as success under
   a >= VI_SUCCESS test. */
#define VI_SUCCESS_TERM_CHAR ((ViStatus)0x3FFF0005L)
#define VI_SUCCESS_MAX_CNT ((ViStatus)0x3FFF0006L)
#define VI_SUCCESS_EVENT_EN ((ViStatus)0x3FFF0002L)
#define VI_SUCCESS_EVENT_DIS ((ViStatus)0x3FFF0003L)
#define VI_SUCCESS_QUEUE_EMPTY ((ViStatus)0x3FFF0004L)
#define VI_WARN_NSUP_ATTR_STATE ((ViStatus)0x3FFF0084L)
#define VI_WARN_UNKNOWN_STATUS ((ViStatus)0x3FFF0085L)
#define VI_WARN_NSUP_BUF ((ViStatus)0x3FFF0088L)
#define VI_SUCCESS_NESTED_SHARED ((ViStatus)0x3FFF0099L)
#define VI_SUCCESS_NESTED_EXCLUSIVE ((ViStatus)0x3FFF009AL)

/* Error codes. */
#define VI_ERROR_SYSTEM_ERROR ((ViStatus)0xBFFF0000UL)
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000EUL)
/* One value under two names: a bad session and a bad object of any kind fail alike. */
#define VI_ERROR_INV_SESSION VI_ERROR_INV_OBJECT
#define VI_ERROR_INV_EXPR ((ViStatus)0xBFFF0010UL)
#define VI_ERROR_RSRC_LOCKED ((ViStatus)0xBFFF000FUL)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011UL)
#define VI_ERROR_INV_RSRC_NAME ((ViStatus)0xBFFF0012UL)
#define VI_ERROR_INV_ACC_MODE ((ViStatus)0xBFFF0013UL)
#define VI_ERROR_TMO ((ViStatus)0xBFFF0015UL)
#define VI_ERROR_NSUP_ATTR ((ViStatus)0xBFFF001DUL)
#define VI_ERROR_NSUP_ATTR_STATE ((ViStatus)0xBFFF001EUL)
#define VI_ERROR_ATTR_READONLY ((ViStatus)0xBFFF001FUL)
#define VI_ERROR_INV_LOCK_TYPE ((ViStatus)0xBFFF0020UL)
#define VI_ERROR_INV_ACCESS_KEY ((ViStatus)0xBFFF0021UL)
#define VI_ERROR_INV_EVENT ((ViStatus)0xBFFF0026UL)
#define VI_ERROR_INV_MECH ((ViStatus)0xBFFF0027UL)
#define VI_ERROR_ABORT ((ViStatus)0xBFFF0030UL)
#define VI_ERROR_ALLOC ((ViStatus)0xBFFF003CUL)
#define VI_ERROR_INV_MASK ((ViStatus)0xBFFF003DUL)
#define VI_ERROR_IO ((ViStatus)0xBFFF003EUL)
#define VI_ERROR_NSUP_OPER ((ViStatus)0xBFFF0067UL)
#define VI_ERROR_USER_BUF ((ViStatus)0xBFFF0071UL)
#define VI_ERROR_INV_PARAMETER ((ViStatus)0xBFFF0078UL)
#define VI_ERROR_INV_PROT ((ViStatus)0xBFFF0079UL)
#define VI_ERROR_INV_SIZE ((ViStatus)0xBFFF007BUL)
#define VI_ERROR_SESN_NLOCKED ((ViStatus)0xBFFF009CUL)
#define VI_ERROR_CONN_LOST ((ViStatus)0xBFFF00A6UL)

/* Attributes. */
#define VI_ATTR_RSRC_CLASS ((ViAttr)0xBFFF0001UL)
#define VI_ATTR_RSRC_NAME ((ViAttr)0xBFFF0002UL)
#define VI_ATTR_RSRC_IMPL_VERSION ((ViAttr)0x3FFF0003UL)
#define VI_ATTR_RSRC_LOCK_STATE ((ViAttr)0x3FFF0004UL)
#define VI_ATTR_SEND_END_EN ((ViAttr)0x3FFF0016UL)
#define VI_ATTR_TERMCHAR ((ViAttr)0x3FFF0018UL)
#define VI_ATTR_TMO_VALUE ((ViAttr)0x3FFF001AUL)
#define VI_ATTR_RD_BUF_SIZE ((ViAttr)0x3FFF002BUL)
#define VI_ATTR_WR_BUF_SIZE ((ViAttr)0x3FFF002EUL)
#define VI_ATTR_TERMCHAR_EN ((ViAttr)0x3FFF0038UL)
#define VI_ATTR_RM_SESSION ((ViAttr)0x3FFF00C4UL)
#define VI_ATTR_VXI_LA ((ViAttr)0x3FFF00D5UL)
#define VI_ATTR_MANF_ID ((ViAttr)0x3FFF00D9UL)
#define VI_ATTR_MODEL_CODE ((ViAttr)0x3FFF00DFUL)
#define VI_ATTR_SLOT ((ViAttr)0x3FFF00E8UL)
#define VI_ATTR_RSRC_SPEC_VERSION ((ViAttr)0x3FFF0170UL)
#define VI_ATTR_INTF_TYPE ((ViAttr)0x3FFF0171UL)
#define VI_ATTR_GPIB_PRIMARY_ADDR ((ViAttr)0x3FFF0172UL)
#define VI_ATTR_GPIB_SECONDARY_ADDR ((ViAttr)0x3FFF0173UL)
#define VI_ATTR_RSRC_MANF_NAME ((ViAttr)0xBFFF0174UL)
#define VI_ATTR_RSRC_MANF_ID ((ViAttr)0x3FFF0175UL)
#define VI_ATTR_INTF_NUM ((ViAttr)0x3FFF0176UL)
#define VI_ATTR_TCPIP_ADDR ((ViAttr)0xBFFF0195UL)
#define VI_ATTR_TCPIP_HOSTNAME ((ViAttr)0xBFFF0196UL)
#define VI_ATTR_TCPIP_PORT ((ViAttr)0x3FFF0197UL)
#define VI_ATTR_TCPIP_DEVICE_NAME ((ViAttr)0xBFFF0199UL)
#define VI_ATTR_TCPIP_NODELAY ((ViAttr)0x3FFF019AUL)

/* Interface types. */
#define VI_INTF_GPIB 1
#define VI_INTF_VXI 2
#define VI_INTF_GPIB_VXI 3
#define VI_INTF_ASRL 4
#define VI_INTF_TCPIP 6

/* viFlush and viSetBuf masks. */
#define VI_READ_BUF 1
#define VI_WRITE_BUF 2
#define VI_READ_BUF_DISCARD 4
#define VI_WRITE_BUF_DISCARD 8
#define VI_IO_IN_BUF 16
#define VI_IO_OUT_BUF 32
#define VI_IO_IN_BUF_DISCARD 64
#define VI_IO_OUT_BUF_DISCARD 128

/* Locks. */
#define VI_EXCLUSIVE_LOCK 1
#define VI_SHARED_LOCK 2
#define VI_LOAD_CONFIG 4

/* Events. */
#define VI_ALL_ENABLED_EVENTS ((ViUInt32)0x3FFF7FFFUL)
/* Mechanism bits: any nonzero combination of these three, or VI_ALL_MECH, passes the mechanism
   check. */
#define VI_QUEUE 1
#define VI_HNDLR 2
#define VI_SUSPEND_HNDLR 4
#define VI_ALL_MECH 0xFFFF

/* Trigger protocols. */
#define VI_TRIG_PROT_DEFAULT 0
#define VI_TRIG_PROT_ON 1
#define VI_TRIG_PROT_OFF 2
#define VI_TRIG_PROT_SYNC 5

/* Opens a resource manager; the first open reads the bus configuration for every session opened
   under it. */
SFP_VISA_EXPORT ViStatus viOpenDefaultRM(ViPSession vi);
/* The first match goes to desc, a VI_FIND_BUFLEN-byte buffer; retCnt gets the match count and vi
   the list that viFindNext walks. */
SFP_VISA_EXPORT ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi,
                                    ViPUInt32 retCnt, ViChar desc[]);
SFP_VISA_EXPORT ViStatus viFindNext(ViFindList vi, ViChar desc[]);
SFP_VISA_EXPORT ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode,
                                ViUInt32 timeout, ViPSession vi);
/* Closes any kind of object: a resource manager, a find list or an instrument session. */
SFP_VISA_EXPORT ViStatus viClose(ViObject vi);
SFP_VISA_EXPORT ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue);
SFP_VISA_EXPORT ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue);
SFP_VISA_EXPORT ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
SFP_VISA_EXPORT ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
SFP_VISA_EXPORT ViStatus viClear(ViSession vi);
SFP_VISA_EXPORT ViStatus viFlush(ViSession vi, ViUInt16 mask);
SFP_VISA_EXPORT ViStatus viStatusDesc(ViObject vi, ViStatus status, ViChar desc[]);
/* Same as viParseRsrcEx with the three string outputs left out. */
SFP_VISA_EXPORT ViStatus viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType,
                                     ViPUInt16 intfNum);
SFP_VISA_EXPORT ViStatus viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType,
                                       ViPUInt16 intfNum, ViChar rsrcClass[],
                                       ViChar expandedUnaliasedName[], ViChar aliasIfExists[]);
/* Uses the transport's own status-byte call where it has one, otherwise a "*STB?" query sent as a
   message. */
SFP_VISA_EXPORT ViStatus viReadSTB(ViSession vi, ViPUInt16 status);
/* Uses the transport's own trigger call where it has one, otherwise "*TRG" sent as a message. */
SFP_VISA_EXPORT ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol);
SFP_VISA_EXPORT ViStatus viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size);
SFP_VISA_EXPORT ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout,
                                ViConstKeyId requestedKey, ViChar accessKey[]);
SFP_VISA_EXPORT ViStatus viUnlock(ViSession vi);
/* Events are never raised, so disabling and discarding only check their arguments. */
SFP_VISA_EXPORT ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism);
SFP_VISA_EXPORT ViStatus viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism);

#ifdef __cplusplus
}
#endif

#endif
