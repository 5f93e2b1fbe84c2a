// The TLS memory of a run: the encoding-context group "TLS" with the key records of a key log
// ("Keys"), one connection record per TLS connection ("Connections", indexed by the client
// address) and the direction of the single connection of a split context ("Client").
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"

#include "fieldtypes/sizes/ConsistentTypes.h"
#include "fieldtypes/tls/RecordLists.h"
#include "transport/tls/TLSConnections.h"

void TLS_SplitConnections(CZuDV* groupVal, const CArrayEx<CZuDV*>&, CZuPDUNode* node, CZuDV* splitVal)
{
    TLS_SetEncocoConnection(groupVal, node, splitVal);
}

void CPr_IPFamily::BuildTLSGroup()
{
    m_pTLSGroup = nullptr;
    m_pTLSGroupOwned.reset();

    CZuDTDBoolean* boolean = CZuDTDBoolean::Default();
    CZuDTDInteger* integer = CZuDTDInteger::Default();
    CConsistentOctetStr* octets = CConsistentOctetStr::GetShared();
    auto fixed = [this](int32_t size1, int32_t size2 = -1) {
        return Own<CConsistentOctetStr>(new CConsistentFixedSizeOctetStr(size1, size2));
    };
    const char* const kSecrets[] = {"Client Handshake Secret", "Server Handshake Secret", "Client Traffic Secret",
                                    "Server Traffic Secret", "Client Early Traffic Secret"};

    // One line of a key log: RSA (encrypted premaster prefix and premaster secret), CLIENT_RANDOM
    // (client random and master secret) or a TLS 1.3 secret of the suite's hash length.
    auto* key = Own<CZuDTDStruct>(new CConsistentStruct());
    key->AddMbr(CZuIdentified("RSA"), boolean, FALSE, nullptr);
    key->AddCondMbrIfDV(CZuIdentified("Encrypted Premaster Key"), fixed(8), "RSA", CZuDVBoolean::SharedTrue());
    key->AddCondMbrIfDV(CZuIdentified("Premaster Key"), fixed(48), "RSA", CZuDVBoolean::SharedTrue());
    key->AddCondMbrIfDV(CZuIdentified("Client Random"), fixed(32), "RSA", CZuDVBoolean::SharedFalse());
    // A TLS 1.3 line gives a secret instead of a master secret: its record's "Master Key" (present
    // whenever "RSA" is false) stays empty, which the type allows beside the 48 octets.
    key->AddCondMbrIfDV(CZuIdentified("Master Key"), fixed(48, 0), "RSA", CZuDVBoolean::SharedFalse());
    CConsistentOctetStr* secret = fixed(32, 48);
    for (const char* name : kSecrets)
        key->AddMbr(CZuIdentified(name), secret, TRUE, nullptr);
    m_pTLSKeyRecord = key;

    // One connection, seen from both ends.
    auto* conn = Own<CZuDTDStruct>(new CConsistentStruct());
    auto optional = [conn](const char* name, CZuDTD* type) { conn->AddMbr(CZuIdentified(name), type, TRUE, nullptr); };
    auto optionalFalse = [conn](const char* name, CZuDTD* type) {
        conn->AddMbr(CZuIdentified(name), type, TRUE, conn->Adopt(new CZuDVBoolean(FALSE)));
    };
    CConsistentOctetStr* random = fixed(32);
    CConsistentOctetStr* master = fixed(48);
    CConsistentOctetStr* iv = fixed(12);
    optional("Version", integer);
    conn->AddMbr(CZuIdentified("Client Address"), m_pFullSocketAddress, FALSE, nullptr);
    conn->AddMbr(CZuIdentified("Server Address"), m_pFullSocketAddress, FALSE, nullptr);
    optional("Client Random", random);
    optional("Server Random", random);
    optional("Cipher Suite", m_pTLSCipherSuite);
    optional("Compression Method", m_pTLSCompressionMethod);
    optional("Master Key", master);
    optional("Encrypted Premaster Key", fixed(8));
    optional("Premaster Key", master);
    optional("Client Write Sequence Number", integer);
    optional("Server Write Sequence Number", integer);
    auto* history = Own<CZuDTDStruct>(new CConsistentStruct());
    for (const char* name : {"Decompressed", "Compressed", "Decrypted", "Encrypted"})
        history->AddMbr(CZuIdentified(name), octets, FALSE, nullptr);
    m_pTLSHistoryRecord = history;
    CZuDTD* writeHistory = Own<CZuDTD>(new CConsistentArray(history));
    optional("Client Write History", writeHistory);
    optional("Server Write History", writeHistory);
    optionalFalse("First Client Initial received", boolean);
    optionalFalse("First Server Initial received", boolean);
    CConsistentOctetStr* quicSecret = fixed(32);
    optional("Client Secret", quicSecret);
    optional("Client IV", iv);
    optional("Server Secret", quicSecret);
    optional("Server IV", iv);
    optional("Client DCID", octets);
    optional("Server DCID", octets);
    optionalFalse("Client Treat App Data As Handshake", boolean);
    optionalFalse("Server Treat App Data As Handshake", boolean);
    optionalFalse("Change Cipher Spec received", boolean);
    for (const char* name : kSecrets)
        optional(name, secret);
    // QUIC: the largest packet number decrypted so far per writer and number space, from which a
    // truncated packet number is rebuilt.
    for (const char* name : {"Client Largest Initial Packet Number", "Server Largest Initial Packet Number",
                             "Client Largest Handshake Packet Number", "Server Largest Handshake Packet Number",
                             "Client Largest Application Packet Number", "Server Largest Application Packet Number"})
        optional(name, integer);
    // Whether the server hello confirmed encrypt-then-MAC for the connection's block-cipher records.
    optionalFalse("Encrypt Then MAC", boolean);
    m_pTLSConnectionRecord = conn;

    // The list keeps the index of its records by their addresses that the look-up uses.
    auto* connections = Own(new fieldtypes::CTLSConnectionList(conn));
    connections->GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0u, 4294967295u));
    // A key log of a busy link holds more lines than a plain array takes: the list has the size
    // range of "Connections", and keeps the index of its records by client random.
    auto* keys = Own(new fieldtypes::CTLSKeyList(key));
    keys->GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0u, 4294967295u));

    CArrayEx<CZuPCO::CEncocoGroupDescr::CElem> elems;
    elems.Add({CZuIdentified("Keys", nullptr, "Key info, usually taken from a key log file."), keys});
    elems.Add({CZuIdentified("Connections", nullptr, "Descriptors for every direction of every active TLS connection."),
               connections});
    elems.Add({CZuIdentified("Client", nullptr, "Is the single connection in encocoSplit from client"), boolean});
    m_pTLSGroupOwned =
        std::make_unique<CZuPCO::CEncocoGroupDescr>(CZuIdentified("TLS"), 3, elems, &TLS_SplitConnections, nullptr);
    m_pTLSGroup = m_pTLSGroupOwned.get();
}
