// SPDX-License-Identifier: MIT
pragma solidity 0.8.28;

import "./Base.sol";

/// Proposals and token-weighted votes.
/// proposals(n) reads the n-th stored proposal (1-based). A proposal's own id is its
/// public number, which vote() takes; proposals carried over from the earlier council
/// keep their old numbers, so id and position can differ. A withdrawn position reverts.
contract TVXGovernance is Owned {
    struct Proposal {
        uint256 id;
        address proposer;
        string title;
        string description;
        uint256 startTime;
        uint256 endTime;
        uint256 startBlock;
        uint256 forVotes;
        uint256 againstVotes;
        bool executed;
        bool canceled;
        uint8 status;
        bool quadraticVoting;
    }

    uint8 public constant ACTIVE = 0;
    uint8 public constant PASSED = 1;
    uint8 public constant REJECTED = 2;
    uint8 public constant EXECUTED = 3;
    uint8 public constant CANCELED = 4;

    IERC20 public immutable token;
    uint256 public constant VOTING_PERIOD = 7 days;
    uint256 public nextId = 1;

    Proposal[] private stored;
    mapping(uint256 => uint256) private positionOf; // id => 1-based position, 0 if unknown
    mapping(uint256 => bool) public withdrawn; // by position
    mapping(uint256 => mapping(address => bool)) public hasVoted; // by id

    event ProposalCreated(uint256 indexed id, address indexed proposer, string title, bool quadraticVoting);
    event Voted(uint256 indexed id, address indexed voter, bool support, uint256 weight);
    event StatusChanged(uint256 indexed id, uint8 status);

    constructor(IERC20 token_) {
        token = token_;
    }

    function proposalCount() external view returns (uint256) {
        return stored.length;
    }

    function proposals(uint256 position) external view returns (Proposal memory) {
        require(position >= 1 && position <= stored.length, "no such proposal");
        require(!withdrawn[position], "proposal withdrawn");
        return stored[position - 1];
    }

    function propose(string calldata title, string calldata description, bool quadraticVoting)
        external
        returns (uint256 id)
    {
        require(bytes(title).length > 0, "empty title");
        id = nextId;
        _store(
            Proposal(
                id, msg.sender, title, description, block.timestamp, block.timestamp + VOTING_PERIOD,
                block.number, 0, 0, false, false, ACTIVE, quadraticVoting
            )
        );
    }

    /// Weight is the voter's TVX balance, or its square root (in 18-decimal units)
    /// for a quadratic proposal.
    function vote(uint256 proposalId, bool support) external {
        Proposal storage p = _byId(proposalId);
        require(p.status == ACTIVE, "proposal not active");
        require(block.timestamp <= p.endTime, "voting period over");
        require(!hasVoted[proposalId][msg.sender], "already voted");
        uint256 balance = token.balanceOf(msg.sender);
        require(balance > 0, "no voting power");
        uint256 weight = p.quadraticVoting ? _sqrt(balance * 1e18) : balance;
        hasVoted[proposalId][msg.sender] = true;
        if (support) {
            p.forVotes += weight;
        } else {
            p.againstVotes += weight;
        }
        emit Voted(proposalId, msg.sender, support, weight);
    }

    /// Closes an active proposal whose voting period is over.
    function finalize(uint256 proposalId) external {
        Proposal storage p = _byId(proposalId);
        require(p.status == ACTIVE, "proposal not active");
        require(block.timestamp > p.endTime, "voting still open");
        _setStatus(p, p.forVotes > p.againstVotes ? PASSED : REJECTED);
    }

    function execute(uint256 proposalId) external onlyOwner {
        Proposal storage p = _byId(proposalId);
        require(p.status == PASSED, "proposal not passed");
        p.executed = true;
        _setStatus(p, EXECUTED);
    }

    function cancel(uint256 proposalId) external {
        Proposal storage p = _byId(proposalId);
        require(msg.sender == p.proposer || msg.sender == owner, "not allowed");
        require(p.status == ACTIVE, "proposal not active");
        p.canceled = true;
        _setStatus(p, CANCELED);
    }

    /// Carries a proposal over from the earlier council with its number, dates,
    /// tallies and outcome.
    function importProposal(Proposal calldata p) external onlyOwner {
        require(p.id != 0 && positionOf[p.id] == 0, "id in use");
        require(p.status <= CANCELED, "bad status");
        _store(p);
    }

    /// Takes a stored proposal out of view; its position then reverts.
    function withdraw(uint256 position) external onlyOwner {
        require(position >= 1 && position <= stored.length, "no such proposal");
        withdrawn[position] = true;
    }

    function _store(Proposal memory p) private {
        stored.push(p);
        positionOf[p.id] = stored.length;
        if (p.id >= nextId) nextId = p.id + 1;
        emit ProposalCreated(p.id, p.proposer, p.title, p.quadraticVoting);
    }

    function _byId(uint256 id) private view returns (Proposal storage) {
        uint256 position = positionOf[id];
        require(position != 0 && !withdrawn[position], "unknown proposal");
        return stored[position - 1];
    }

    function _setStatus(Proposal storage p, uint8 status) private {
        p.status = status;
        emit StatusChanged(p.id, status);
    }

    function _sqrt(uint256 x) private pure returns (uint256 y) {
        if (x == 0) return 0;
        uint256 z = (x + 1) / 2;
        y = x;
        while (z < y) {
            y = z;
            z = (x / z + z) / 2;
        }
    }
}
