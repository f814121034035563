#pragma once

// The publisher's fixed addresses and the product name, kept in one place for every front end.
namespace calvenor {

inline constexpr char kProductName[] = "Calvenor";
inline constexpr char kHomePageUrl[] = "https://velmora.example/calvenor";
inline constexpr char kSupportEmail[] = "support@velmora.example";

}  // namespace calvenor
