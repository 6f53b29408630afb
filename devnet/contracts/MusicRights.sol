// SPDX-License-Identifier: MIT
pragma solidity 0.8.28;

import "./Base.sol";

/// Music-rights NFTs. Ids run from 0 to totalMinted - 1; a burned id stays counted
/// and its ownerOf reverts. Only the owner mints, burns or revokes a right's data.
contract MusicRightsNFT is Owned {
    struct Right {
        string beatTitle;
        string style;
        uint256 priceTVX;
        address originalCreator;
        uint256 mintedAt;
        bool isExclusive;
    }

    string public constant name = "TALVEX Music Rights";
    string public constant symbol = "TVXMR";
    uint256 public totalMinted;
    mapping(address => uint256) public balanceOf;
    mapping(uint256 => address) public getApproved;
    mapping(address => mapping(address => bool)) public isApprovedForAll;
    mapping(uint256 => bool) public revoked;
    mapping(uint256 => address) private owners;
    mapping(uint256 => Right) private rights;

    event Transfer(address indexed from, address indexed to, uint256 indexed tokenId);
    event Approval(address indexed owner, address indexed approved, uint256 indexed tokenId);
    event ApprovalForAll(address indexed owner, address indexed operator, bool approved);
    event RightRevoked(uint256 indexed tokenId);

    function ownerOf(uint256 tokenId) public view returns (address holder) {
        holder = owners[tokenId];
        require(holder != address(0), "nonexistent token");
    }

    function getRight(uint256 tokenId) external view returns (Right memory) {
        ownerOf(tokenId);
        require(!revoked[tokenId], "right revoked");
        return rights[tokenId];
    }

    function mint(
        address to,
        string calldata beatTitle,
        string calldata style,
        uint256 priceTVX,
        address originalCreator,
        bool isExclusive
    ) external onlyOwner returns (uint256 tokenId) {
        require(to != address(0), "mint to the zero address");
        tokenId = totalMinted++;
        owners[tokenId] = to;
        balanceOf[to] += 1;
        rights[tokenId] = Right(beatTitle, style, priceTVX, originalCreator, block.timestamp, isExclusive);
        emit Transfer(address(0), to, tokenId);
    }

    function burn(uint256 tokenId) external onlyOwner {
        address holder = ownerOf(tokenId);
        balanceOf[holder] -= 1;
        delete owners[tokenId];
        delete getApproved[tokenId];
        delete rights[tokenId];
        emit Transfer(holder, address(0), tokenId);
    }

    /// A right under dispute: the token stays with its holder but its data is withheld.
    function revokeRight(uint256 tokenId) external onlyOwner {
        ownerOf(tokenId);
        revoked[tokenId] = true;
        emit RightRevoked(tokenId);
    }

    function approve(address to, uint256 tokenId) external {
        address holder = ownerOf(tokenId);
        require(msg.sender == holder || isApprovedForAll[holder][msg.sender], "not allowed");
        getApproved[tokenId] = to;
        emit Approval(holder, to, tokenId);
    }

    function setApprovalForAll(address operator, bool approved) external {
        isApprovedForAll[msg.sender][operator] = approved;
        emit ApprovalForAll(msg.sender, operator, approved);
    }

    function transferFrom(address from, address to, uint256 tokenId) public {
        address holder = ownerOf(tokenId);
        require(holder == from, "wrong owner");
        require(to != address(0), "transfer to the zero address");
        require(
            msg.sender == holder || getApproved[tokenId] == msg.sender || isApprovedForAll[holder][msg.sender],
            "not allowed"
        );
        delete getApproved[tokenId];
        balanceOf[from] -= 1;
        balanceOf[to] += 1;
        owners[tokenId] = to;
        emit Transfer(from, to, tokenId);
    }
}
