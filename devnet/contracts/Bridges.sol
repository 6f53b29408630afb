// SPDX-License-Identifier: MIT
pragma solidity 0.8.28;

import "./Base.sol";
import "./TVXMirrorToken.sol";

/// L1 side: locks TVX for the relay to mint mTVX on BSC, and releases TVX when the
/// relay reports a burn on BSC. Each burn nonce is released at most once, so a relay
/// that restarts and rescans cannot pay twice.
contract BscBridge is Owned {
    IERC20 public immutable token;
    address public immutable relayer;
    uint256 public lockNonce;
    mapping(uint256 => bool) public released;

    event Locked(address indexed user, uint256 amount, uint256 indexed nonce);
    event Released(address indexed user, uint256 amount, uint256 indexed burnNonce);

    constructor(IERC20 token_, address relayer_) {
        token = token_;
        relayer = relayer_;
    }

    function lockAndBridge(uint256 amount) external {
        require(amount > 0, "amount is zero");
        require(token.transferFrom(msg.sender, address(this), amount), "transfer failed");
        lockNonce += 1;
        emit Locked(msg.sender, amount, lockNonce);
    }

    function release(address to, uint256 amount, uint256 burnNonce) external {
        require(msg.sender == relayer, "caller is not the relayer");
        require(!released[burnNonce], "burn already released");
        released[burnNonce] = true;
        require(token.transfer(to, amount), "transfer failed");
        emit Released(to, amount, burnNonce);
    }
}

/// BSC side: pulls mTVX and burns it for the relay to release TVX on L1, and mints
/// mTVX for locks the relay reports from L1 (once per lock nonce).
contract BscMirrorBridge is Owned {
    TVXMirrorToken public immutable token;
    address public immutable relayer;
    uint256 public burnNonce;
    mapping(uint256 => bool) public minted;

    event Burned(address indexed user, uint256 amount, uint256 indexed nonce);
    event Minted(address indexed user, uint256 amount, uint256 indexed lockNonce);

    constructor(TVXMirrorToken token_, address relayer_) {
        token = token_;
        relayer = relayer_;
    }

    function burnAndBridge(uint256 amount) external {
        require(amount > 0, "amount is zero");
        require(token.transferFrom(msg.sender, address(this), amount), "transfer failed");
        token.burn(amount);
        burnNonce += 1;
        emit Burned(msg.sender, amount, burnNonce);
    }

    function mint(address to, uint256 amount, uint256 lockNonce) external {
        require(msg.sender == relayer, "caller is not the relayer");
        require(!minted[lockNonce], "lock already minted");
        minted[lockNonce] = true;
        token.mint(to, amount);
        emit Minted(to, amount, lockNonce);
    }
}
