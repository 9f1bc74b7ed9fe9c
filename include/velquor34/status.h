/*
 * velquor34/status.h - Status codes: the library's own codes with their texts, and the RPC status texts.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_STATUS_H
#define VELQUOR34_STATUS_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Status codes ====================================================== */
/* VQ34_STATUS_BEGIN (filled by the messages family) */
/* The library's own status codes ("DA" codes, -1999..-1000) and their message
   texts, as one table: X(name, code, text).  In a text, "%d" takes the error
   block's arg1, a second "%d" its arg2.  -1000 and -1002 are composed by
   ERRMESS (RPC failure text; server name). */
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

#define VQ34_DA_STATUS_ENUM_ITEM(name, code, text) name = (code),
/* The DA status codes as named constants. */
enum DA_STATUS { VQ34_DA_STATUS_TABLE(VQ34_DA_STATUS_ENUM_ITEM) };

/* Database status codes that the library sets itself. */
#define DA_ARGUMENT_OUT_OF_RANGE (-3)   /* an argument is out of range (a list count below 1...) */
#define DA_SERVER_TOO_OLD (-21)         /* the server's protocol version cannot serve the request */

/* Texts of the ONC RPC call statuses (0..17) that ERRMESS gives for -1000:
   X(status, text).  Other statuses read "RPC error code %d.". */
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

/* Database status codes whose arg1 carries a record identifier: the call
   frame embeds the server index into it, ERRMESS takes it out again. */
#define VQ34_RECORD_CARRYING_CODES(X) \
    X(-4) X(-6) X(-7) X(-24) X(-25) X(-26) X(-28) X(-30) X(-31) X(-32) X(-34) X(-35) X(-46) X(-48)
/* VQ34_STATUS_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_STATUS_H */
