/**
 * @file
 * @brief Status codes: the library's own codes with their texts, and the RPC status texts.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_status
 */
#ifndef VELQUOR34_STATUS_H
#define VELQUOR34_STATUS_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Status codes ====================================================== */
/* VQ34_STATUS_BEGIN (filled by the messages family) */
/**
 * @defgroup vq34_status Status codes
 * @brief The codes that calls leave in the error block, and the texts ERRMESS() gives for them.
 *
 * Status code ranges of ERRBLOCK::code:
 * | range          | origin |
 * |----------------|--------|
 * | 0              | success |
 * | -1999 .. -1000 | the library's own ("DA" codes, #DA_STATUS); texts from #VQ34_DA_STATUS_TABLE |
 * | -2999 .. -2000 | history administration |
 * | other negative | the database server's status codes, passed through (their texts come from the server) |
 *
 * Two database codes are also set by the library itself: #DA_ARGUMENT_OUT_OF_RANGE (-3)
 * and #DA_SERVER_TOO_OLD (-21). For the database codes of
 * #VQ34_RECORD_CARRYING_CODES, `arg1` holds a record identifier with its server index.
 *
 * Everything here is constant data: usable from any thread.
 * @{
 */

/**
 * @brief The library's own status codes ("DA" codes, -1999..-1000) and their
 * message texts, as one table: `X(name, code, text)`.
 *
 * In a text, "%d" takes the error block's `arg1`, a second "%d" its `arg2`.
 * -1000 and -1002 are composed by ERRMESS() (RPC failure text; server name).
 * The codes -1062..-1999 have no row and no text.
 */
#define VQ34_DA_STATUS_TABLE(X) \
    X(DA_RPC_ERROR, -1000, "") \
    X(DA_INVALID_SERVER_INDEX, -1001, "Invalid ServerIndex %d was specified.") \
    X(DA_SERVER_DOWN, -1002, "%s is down.") \
    X(DA_SERVER_INDEX_MISMATCH, -1003, "ServerIndex mismatch in data. ServerIndexes %d and %d.") \
    X(DA_INVALID_REQUEST_ID, -1004, "Invalid Request ID.") \
    X(DA_REQUEST_NOT_COMPLETE, -1005, "Request Not Complete.") \
    X(DA_ASYNC_REQUEST_CANCELED, -1006, "Async Request Canceled.") \
    X(DA_ASYNC_NOT_SUPPORTED, -1007, "Async Functions Not Supported.") \
    X(DA_SERVER_DISABLED, -1008, "Server has been disabled.") \
    X(DA_NO_MEMORY, -1009, "Memory Allocation Error.") \
    X(DA_CONFIG_LINE_ERROR, -1010, "Error in Configuration Line.") \
    X(DA_SERVER_INDEX_RANGE, -1011, "Invalid Server Index. Min = %d, Max = %d") \
    X(DA_SERVER_INDEX_IN_USE, -1012, "Server Index %d already used.") \
    X(DA_LOCAL_DB_DEFINED, -1013, "Local Tarvko DB Already Defined by Server %d.") \
    X(DA_CONNECTION_FATAL, -1014, "Connection Failure is Fatal.") \
    X(DA_ALIAS_IN_USE, -1015, "Alias is Already Used by Server %d.") \
    X(DA_NO_HOST_NAME, -1016, "No Host Name Defined.") \
    X(DA_NO_GROUP_NUMBER, -1017, "No Group Number Defined.") \
    X(DA_INVALID_SERVICE_NAME, -1018, "Invalid Service Name.") \
    X(DA_INVALID_PORT, -1019, "Invalid Port Number.") \
    X(DA_INVALID_GROUP_NUMBER, -1020, "Invalid Group Number.") \
    X(DA_INVALID_NODE_ID, -1021, "Invalid Node ID.") \
    X(DA_INVALID_ALIAS, -1022, "Invalid Alias Name.") \
    X(DA_NOT_SUPPORTED_BY_SERVER, -1023, "Function Not Supported By Server.") \
    X(DA_LOCAL_DB_NOT_SUPPORTED, -1024, "LOCALTARVOKDB Option Not Supported.") \
    X(DA_NO_SECURITY_CONTEXT, -1025, "Cannot establish a security context with the server.") \
    X(DA_KSE_NOT_RUNNING, -1026, "KSE is not running or no user is logon into KSE") \
    X(DA_NO_USER_CONTEXT, -1027, "Cannot get the current user context.") \
    X(DA_NO_DATA_SOURCES, -1028, "Cannot locate VORM DA_VQ34 DataSources.") \
    X(DA_NO_HOST_APP_NAME, -1029, "Cannot get host name and application name.") \
    X(DA_RIGHTS_COINIT, -1030, "Function GetRPCRecordRightsList failed to CoInitialize") \
    X(DA_RIGHTS_NO_RECORD, -1031, "Function GetRPCRecordRightsList failed to instantiate IKvVQ34Record") \
    X(DA_RIGHTS_NO_ACCESS_CONTROL, -1032, "Function GetRPCRecordRightsList failed to get IKvAccessControl") \
    X(DA_RIGHTS_EMPTY, -1033, "Function GetRPCRecordRightsList failed with an empty rights list") \
    X(DA_RIGHTS_SET_RECORD_ID, -1034, "Function GetRPCRecordRightsList failed to set Record Id") \
    X(DA_BUFFER_TOO_SMALL, -1035, "input buffer is too small") \
    X(DA_RIGHT_TOO_LONG, -1036, "one of the RIGHT strings is too long") \
    X(DA_GETACL_COINIT, -1037, "Function GetRPCRecordACL failed to CoInitialize") \
    X(DA_GETACL_NO_SERVER, -1038, "Function GetRPCRecordACL failed to instantiate KvVQ34Server") \
    X(DA_GETACL_NO_DATABASE, -1039, "Function GetRPCRecordACL failed to get KvVQ34Database") \
    X(DA_GETACL_NO_REPOSITORY, -1040, "Function GetRPCRecordACL failed to get KvSecurityRepository") \
    X(DA_GETACL_NO_RECORD, -1041, "Function GetRPCRecordACL failed to get KvVQ34Record") \
    X(DA_GETACL_NO_ACCESS_CONTROL, -1042, "Function GetRPCRecordACL failed to get KvAccessControl") \
    X(DA_GETACL_NO_DESCRIPTOR, -1043, "Function GetRPCRecordACL failed to get Record Security Descriptor") \
    X(DA_GETACL_SET_RECORD_ID, -1044, "Function GetRPCRecordACL failed to set Record Id") \
    X(DA_ROLE_NAME_TOO_LONG, -1045, "one of the role names is too long") \
    X(DA_SETACL_COINIT, -1046, "Function SetRPCRecordACL failed to CoInitialize") \
    X(DA_SETACL_NO_SERVER, -1047, "Function SetRPCRecordACL failed to instantiate KvVQ34Server") \
    X(DA_SETACL_NO_DATABASE, -1048, "Function SetRPCRecordACL failed to get KvVQ34Database") \
    X(DA_SETACL_NO_REPOSITORY, -1049, "Function SetRPCRecordACL failed to get KvSecurityRepository") \
    X(DA_SETACL_NO_RECORD, -1050, "Function SetRPCRecordACL failed to get KvVQ34Record") \
    X(DA_SETACL_NO_ACCESS_CONTROL, -1051, "Function SetRPCRecordACL failed to get KvAccessControl") \
    X(DA_SETACL_NO_DESCRIPTOR, -1052, "Function SetRPCRecordACL failed to get Record Security Descriptor") \
    X(DA_SETACL_SET_RECORD_ID, -1053, "Function SetRPCRecordACL failed to set Record Id") \
    X(DA_SETACL_NO_PERSIST, -1054, "Function SetRPCRecordACL failed to get IPersistStreamInit") \
    X(DA_INVALID_KEY, -1055, "The supplied key is invalid") \
    X(DA_IDENTITY_ENCODE, -1056, "Cannot encode the domain and user name") \
    X(DA_IDENTITY_DECODE, -1057, "Cannot decode the domain and user name") \
    X(DA_RECORDS_ACL_NO_SECURITY, -1058, "Function GetRPCRecordsACL failed to get record security") \
    X(DA_RECORDS_ACL_NO_MEMORY, -1059, "Function GetRPCRecordsACL failed to allocate memory") \
    X(DA_DATABASE_ACL_NO_SECURITY, -1060, "Function GetRPCDatabaseACL failed to get database security") \
    X(DA_DATABASE_ACL_NO_MEMORY, -1061, "Function GetRPCDatabaseACL failed to allocate memory")

/** @brief One enumerator of #DA_STATUS from a row of #VQ34_DA_STATUS_TABLE. */
#define VQ34_DA_STATUS_ENUM_ITEM(name, code, text) name = (code),
/** @brief The DA status codes as named constants (one per row of #VQ34_DA_STATUS_TABLE). */
enum DA_STATUS { VQ34_DA_STATUS_TABLE(VQ34_DA_STATUS_ENUM_ITEM) };
/** @var DA_RPC_ERROR
 * @brief -1000: a remote call failed (time-out, lost connection, undecodable reply...). `arg1` the ONC RPC call
 * status (0..17), `arg2` the system error number (0 if none). The server's connection is marked lost. */
/** @var DA_INVALID_SERVER_INDEX
 * @brief -1001: no server has that index (or the table is empty). `arg1` the server index asked for. */
/** @var DA_SERVER_DOWN
 * @brief -1002: the server's connection is not up; nothing was sent. `arg1` the server index. The value and
 * occurrence calls also report a failed allocation of their own lists with it. */
/** @var DA_SERVER_INDEX_MISMATCH
 * @brief -1003: records, or record-pointer values, on different servers in one call. `arg1` and `arg2` the two
 * server indexes. */
/** @var DA_INVALID_REQUEST_ID
 * @brief -1004: an asynchronous request id that the library does not know. */
/** @var DA_REQUEST_NOT_COMPLETE
 * @brief -1005: an asynchronous request has no answer yet. */
/** @var DA_ASYNC_REQUEST_CANCELED
 * @brief -1006: an asynchronous request was cancelled. */
/** @var DA_ASYNC_NOT_SUPPORTED
 * @brief -1007: the connection has no callback service for asynchronous requests. */
/** @var DA_SERVER_DISABLED
 * @brief -1008: the server is disabled (DaDisableServer()). */
/** @var DA_NO_MEMORY
 * @brief -1009: the library could not allocate memory. */
/** @var DA_CONFIG_LINE_ERROR
 * @brief -1010: a configuration line (or identity record) cannot be used: too long, bad host name or field. */
/** @var DA_SERVER_INDEX_RANGE
 * @brief -1011: a server index outside 1..1023. `arg1` 1, `arg2` 1023. */
/** @var DA_SERVER_INDEX_IN_USE
 * @brief -1012: the server index is already in use. `arg1` that index. */
/** @var DA_LOCAL_DB_DEFINED
 * @brief -1013: a local database is already defined by another server. `arg1` that server's index. */
/** @var DA_CONNECTION_FATAL
 * @brief -1014: connecting failed (reported for /FATAL servers and as the thread's last error of a failed
 * connection). */
/** @var DA_ALIAS_IN_USE
 * @brief -1015: the alias is already used. `arg1` the index of the server that has it. */
/** @var DA_NO_HOST_NAME
 * @brief -1016: a configuration line without a host name. */
/** @var DA_NO_GROUP_NUMBER
 * @brief -1017: a configuration line without a group number or service name. */
/** @var DA_INVALID_SERVICE_NAME
 * @brief -1018: an unknown or over-long TCP service name. */
/** @var DA_INVALID_PORT
 * @brief -1019: a port number out of range. */
/** @var DA_INVALID_GROUP_NUMBER
 * @brief -1020: a group number outside 0..32767. */
/** @var DA_INVALID_NODE_ID
 * @brief -1021: an invalid /NODE= value. */
/** @var DA_INVALID_ALIAS
 * @brief -1022: an invalid or over-long alias. */
/** @var DA_NOT_SUPPORTED_BY_SERVER
 * @brief -1023: the server does not offer the procedure (RPC status 10) or is too old for the call; the connection
 * stays up. */
/** @var DA_LOCAL_DB_NOT_SUPPORTED
 * @brief -1024: the LOCALTARVOKDB host is not supported. */
/** @var DA_NO_SECURITY_CONTEXT
 * @brief -1025: no user identity could be established, or a server refused it. */
/** @var DA_KSE_NOT_RUNNING
 * @brief -1026: KSE is not running, or no user is logged on to it. */
/** @var DA_NO_USER_CONTEXT
 * @brief -1027: the current user's identity cannot be taken. */
/** @var DA_NO_DATA_SOURCES
 * @brief -1028: data sources cannot be located. */
/** @var DA_NO_HOST_APP_NAME
 * @brief -1029: the host name and application name cannot be taken. */
/** @var DA_RIGHTS_COINIT
 * @brief -1030: record rights list: the component system cannot be initialised. */
/** @var DA_RIGHTS_NO_RECORD
 * @brief -1031: record rights list: the record object cannot be made. */
/** @var DA_RIGHTS_NO_ACCESS_CONTROL
 * @brief -1032: record rights list: no access-control object. */
/** @var DA_RIGHTS_EMPTY
 * @brief -1033: record rights list: the list is empty. */
/** @var DA_RIGHTS_SET_RECORD_ID
 * @brief -1034: record rights list: the record id cannot be set. */
/** @var DA_BUFFER_TOO_SMALL
 * @brief -1035: the caller's buffer is too small. */
/** @var DA_RIGHT_TOO_LONG
 * @brief -1036: a right name is too long. */
/** @var DA_GETACL_COINIT
 * @brief -1037: reading a record's access-control list: the component system cannot be initialised. */
/** @var DA_GETACL_NO_SERVER
 * @brief -1038: reading a record's access-control list: no server object. */
/** @var DA_GETACL_NO_DATABASE
 * @brief -1039: reading a record's access-control list: no database object. */
/** @var DA_GETACL_NO_REPOSITORY
 * @brief -1040: reading a record's access-control list: no security repository. */
/** @var DA_GETACL_NO_RECORD
 * @brief -1041: reading a record's access-control list: no record object. */
/** @var DA_GETACL_NO_ACCESS_CONTROL
 * @brief -1042: reading a record's access-control list: no access-control object. */
/** @var DA_GETACL_NO_DESCRIPTOR
 * @brief -1043: reading a record's access-control list: no security descriptor. */
/** @var DA_GETACL_SET_RECORD_ID
 * @brief -1044: reading a record's access-control list: the record id cannot be set. */
/** @var DA_ROLE_NAME_TOO_LONG
 * @brief -1045: a role name is too long. */
/** @var DA_SETACL_COINIT
 * @brief -1046: writing a record's access-control list: the component system cannot be initialised. */
/** @var DA_SETACL_NO_SERVER
 * @brief -1047: writing a record's access-control list: no server object. */
/** @var DA_SETACL_NO_DATABASE
 * @brief -1048: writing a record's access-control list: no database object. */
/** @var DA_SETACL_NO_REPOSITORY
 * @brief -1049: writing a record's access-control list: no security repository. */
/** @var DA_SETACL_NO_RECORD
 * @brief -1050: writing a record's access-control list: no record object. */
/** @var DA_SETACL_NO_ACCESS_CONTROL
 * @brief -1051: writing a record's access-control list: no access-control object. */
/** @var DA_SETACL_NO_DESCRIPTOR
 * @brief -1052: writing a record's access-control list: no security descriptor. */
/** @var DA_SETACL_SET_RECORD_ID
 * @brief -1053: writing a record's access-control list: the record id cannot be set. */
/** @var DA_SETACL_NO_PERSIST
 * @brief -1054: writing a record's access-control list: the list cannot be stored. */
/** @var DA_INVALID_KEY
 * @brief -1055: REFRESHUSERCONTEXTEX() was given a key that does not match the configured one. */
/** @var DA_IDENTITY_ENCODE
 * @brief -1056: a domain or user name cannot be encoded (empty, or over 189 bytes). */
/** @var DA_IDENTITY_DECODE
 * @brief -1057: a domain or user name cannot be decoded. */
/** @var DA_RECORDS_ACL_NO_SECURITY
 * @brief -1058: access-control lists of records: no record security. */
/** @var DA_RECORDS_ACL_NO_MEMORY
 * @brief -1059: access-control lists of records: out of memory. */
/** @var DA_DATABASE_ACL_NO_SECURITY
 * @brief -1060: the database's access-control list: no database security. */
/** @var DA_DATABASE_ACL_NO_MEMORY
 * @brief -1061: the database's access-control list: out of memory. */

/* Database status codes that the library sets itself. */
#define DA_ARGUMENT_OUT_OF_RANGE (-3)   /**< An argument is out of range (a count below 1, a null pointer...). */
#define DA_SERVER_TOO_OLD (-21)         /**< The server's protocol version cannot serve the request. */

/**
 * @brief Texts of the ONC RPC call statuses (0..17) that ERRMESS() gives for -1000: `X(status, text)`.
 *
 * Other statuses read "RPC error code %d.". A non-zero system error number
 * (`arg2`) is appended as " SYSERR=0x%X.".
 */
#define VQ34_RPC_STATUS_TABLE(X) \
    X(0, "RPC was successful!") \
    X(1, "RPC failed to encode a request.") \
    X(2, "RPC failed to decode reply results from the service.") \
    X(3, "RPC transport error occurred while sending service request.") \
    X(4, "RPC transport error occurred when receiving service reply.") \
    X(5, "RPC timeout occurred while waiting for the service to reply.") \
    X(6, "RPC service does not have the protocol version specified.") \
    X(7, "RPC authentication error occurred at the server.") \
    X(8, "RPC requested program is not available on server machine.") \
    X(9, "RPC requested program and version is not matched.") \
    X(10, "RPC requested procedure is not available on server machine.") \
    X(11, "RPC service cannot decode arguments to procedure.") \
    X(12, "RPC service encountered a system error.") \
    X(13, "RPC specified host is unknown.") \
    X(14, "RPC error occurred making a call to the portmapper function.") \
    X(15, "RPC program is not registered in the specified host portmap.") \
    X(16, "RPC failed. Error occurred.") \
    X(17, "RPC specified transport protocol is unknown.")

/**
 * @brief Database status codes whose `arg1` carries a record identifier: `X(code)`.
 *
 * The call frame embeds the server index into that identifier, ERRMESS() takes it out again.
 */
#define VQ34_RECORD_CARRYING_CODES(X) \
    X(-4) X(-6) X(-7) X(-24) X(-25) X(-26) X(-28) X(-30) X(-31) X(-32) X(-34) X(-35) X(-46) X(-48)
/** @} */
/* VQ34_STATUS_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_STATUS_H */
