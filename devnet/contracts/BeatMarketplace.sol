// SPDX-License-Identifier: MIT
pragma solidity 0.8.28;

import "./Base.sol";
import "./MusicRights.sol";

/// Fixed-price sales of music-rights NFTs for TVX. The wallet lists the address but
/// calls nothing here.
contract BeatMarketplace {
    struct Listing {
        address seller;
        uint256 price;
    }

    MusicRightsNFT public immutable nft;
    IERC20 public immutable token;
    mapping(uint256 => Listing) public listings;

    event Listed(uint256 indexed tokenId, address indexed seller, uint256 price);
    event Sold(uint256 indexed tokenId, address indexed buyer, uint256 price);

    constructor(MusicRightsNFT nft_, IERC20 token_) {
        nft = nft_;
        token = token_;
    }

    function list(uint256 tokenId, uint256 price) external {
        require(nft.ownerOf(tokenId) == msg.sender, "not the holder");
        listings[tokenId] = Listing(msg.sender, price);
        emit Listed(tokenId, msg.sender, price);
    }

    function buy(uint256 tokenId) external {
        Listing memory l = listings[tokenId];
        require(l.seller != address(0), "not listed");
        delete listings[tokenId];
        require(token.transferFrom(msg.sender, l.seller, l.price), "payment failed");
        nft.transferFrom(l.seller, msg.sender, tokenId);
        emit Sold(tokenId, msg.sender, l.price);
    }
}
